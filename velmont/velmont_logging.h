#pragma once

#include <QLoggingCategory>

// The viewer's own debug output, apart from the scene library's.
Q_DECLARE_LOGGING_CATEGORY(lcVelmont)

#pragma once

#include <QLoggingCategory>

// The library's debug output, so that a host can filter it ("scenor.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcScenor)

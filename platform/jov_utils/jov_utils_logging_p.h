#pragma once

#include <QLoggingCategory>

// The library's messages, "jov.utils", so that a host can filter them with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcJovUtils)

#pragma once

#include <QLoggingCategory>

// The category of everything the library prints, so that a host can filter it by name
// ("ziqt.utils"); print with qCDebug(lcZiqtUtils) and qCWarning(lcZiqtUtils).
Q_DECLARE_LOGGING_CATEGORY(lcZiqtUtils)

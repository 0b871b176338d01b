#pragma once

#include <QLoggingCategory>

// The category of everything the dump viewer prints ("ziqt.dumper"); print with
// qCDebug(lcZiDumper) and qCWarning(lcZiDumper).
Q_DECLARE_LOGGING_CATEGORY(lcZiDumper)

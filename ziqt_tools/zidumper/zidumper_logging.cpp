/*
 * Defines the logging category once for all code that includes its declaration.
 */
#include "zidumper_logging.h"

Q_LOGGING_CATEGORY(lcZiDumper, "ziqt.dumper")

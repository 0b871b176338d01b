/*
 * Defines the logging category that the library's debug messages go to.
 */
#include "scenor_logging.h"

Q_LOGGING_CATEGORY(lcScenor, "scenor")

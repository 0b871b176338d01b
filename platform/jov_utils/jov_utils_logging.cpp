/*
 * Defines the logging category that its private header declares, under the name "jov.utils".
 */
#include "jov_utils_logging_p.h"

Q_LOGGING_CATEGORY(lcJovUtils, "jov.utils")

/*
 * Gives the debug category its name and its one definition.
 */
#include "velmont_logging.h"

Q_LOGGING_CATEGORY(lcVelmont, "velmont")

#include "ziqt_utils_logging.h"

Q_LOGGING_CATEGORY(lcZiqtUtils, "ziqt.utils")

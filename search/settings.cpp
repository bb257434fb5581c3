/*
 * Defines the session's settings record, which starts at its member defaults.
 */
#include "search/settings.h"

engine_settings session_settings;

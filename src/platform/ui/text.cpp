// Text: a plain label; the renderer lays it out.
#include "platform/ui/text.h"

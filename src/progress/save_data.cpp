// SaveData is a plain record; its shared instance and reset live in the header.
#include "progress/save_data.h"

#include "media/media.h"

uint8_t work_buffer[WORK_BUFFER_SIZE];
std::FILE *media_file;

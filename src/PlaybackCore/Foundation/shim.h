#pragma once
/* The few C functions below the FFmpeg interface: the interrupt flag (an atomic 32-bit
 * integer on the heap) and the I/O interruption callback FFmpeg polls. Any thread. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AVFormatContext;

int32_t* pb_interrupt_flag_create(void);
void pb_interrupt_flag_destroy(int32_t* flag);
void pb_interrupt_flag_set(int32_t* flag, int32_t value);
int32_t pb_interrupt_flag_get(const int32_t* flag);
void pb_interrupt_attach(struct AVFormatContext* context, int32_t* flag);
int pb_interrupt_callback(void* opaque);
void pb_error_string(int code, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

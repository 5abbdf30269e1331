/*
 * Lets other threads interrupt FFmpeg's blocking I/O through a shared atomic integer: a setter
 * stores a value, and the callback FFmpeg polls returns it, where non-zero means abort.
 */
#include "PlaybackCore/Foundation/shim.h"

#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>

int32_t* pb_interrupt_flag_create(void) {
    _Atomic int32_t* flag = calloc(1, sizeof(_Atomic int32_t));
    if (flag) {
        atomic_init(flag, 0);
    }
    return (int32_t*)flag;
}

void pb_interrupt_flag_destroy(int32_t* flag) {
    free(flag);
}

void pb_interrupt_flag_set(int32_t* flag, int32_t value) {
    atomic_store_explicit((_Atomic int32_t*)flag, value, memory_order_seq_cst);
}

int32_t pb_interrupt_flag_get(const int32_t* flag) {
    return atomic_load_explicit((_Atomic int32_t*)flag, memory_order_seq_cst);
}

int pb_interrupt_callback(void* opaque) {
    if (!opaque) {
        return 0;
    }
    return pb_interrupt_flag_get((const int32_t*)opaque);
}

/* The context borrows the flag, so destroy the flag only after the context has finished its I/O. */
void pb_interrupt_attach(struct AVFormatContext* context, int32_t* flag) {
    context->interrupt_callback.callback = pb_interrupt_callback;
    context->interrupt_callback.opaque = flag;
}

void pb_error_string(int code, char* buffer, size_t size) {
    if (!buffer || size == 0) {
        return;
    }
    /* A negative result means FFmpeg has no text for the code, so the number itself is printed. */
    if (av_strerror(code, buffer, size) < 0) {
        snprintf(buffer, size, "FFmpeg error %d", code);
    }
    buffer[size - 1] = '\0';
}

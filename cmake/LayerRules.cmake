# Layer rules, checked when the build is configured (a violation stops the configuration):
#
# 1. No source of the platform layer includes Qt or FFmpeg, and no source of the core
#    includes Qt. FFmpeg's headers sit in the compiler's default search path, so a missing
#    include directory alone would not stop them: every source is scanned.
# 2. The scan itself is proven: it must reject a sample with a forbidden include.
# 3. A Qt include does not compile with the platform layer's or the core's include roots.
# 4. The core's headers that the application layer uses expose no FFmpeg declaration.

set(ORVANTO_QT_INCLUDE "Q[A-Za-z]+|Qt[A-Za-z]+/|qcoro")
set(ORVANTO_FFMPEG_INCLUDE "libav[a-z]+/|libsw[a-z]+/|libpostproc/")

# Fails the configuration when a file in `files` includes a header matching `pattern`.
function(orvanto_forbid_includes layer pattern what)
    foreach(file ${ARGN})
        file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})")
        if(hits)
            list(GET hits 0 first)
            message(FATAL_ERROR "${file}: ${layer} may not include ${what}: ${first}")
        endif()
    endforeach()
endfunction()

function(orvanto_check_layers)
    set(src ${PROJECT_SOURCE_DIR}/src)
    file(GLOB_RECURSE platform CONFIGURE_DEPENDS ${src}/MediaPlatform/*.h
        ${src}/MediaPlatform/*.cpp ${src}/MediaPlatform/*.c)
    file(GLOB_RECURSE core CONFIGURE_DEPENDS ${src}/PlaybackCore/*.h
        ${src}/PlaybackCore/*.cpp ${src}/PlaybackCore/*.c)
    orvanto_forbid_includes("the platform layer" "${ORVANTO_QT_INCLUDE}" "Qt" ${platform})
    orvanto_forbid_includes("the platform layer" "${ORVANTO_FFMPEG_INCLUDE}" "FFmpeg" ${platform})
    orvanto_forbid_includes("the core" "${ORVANTO_QT_INCLUDE}" "Qt" ${core})

    # 2. The scan catches what it is meant to catch.
    set(sample ${CMAKE_BINARY_DIR}/layer-rules/forbidden.cpp)
    file(WRITE ${sample} "#include <libavformat/avformat.h>\n  #  include <QObject>\n")
    foreach(rule "${ORVANTO_FFMPEG_INCLUDE}" "${ORVANTO_QT_INCLUDE}")
        file(STRINGS ${sample} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${rule})")
        if(NOT hits)
            message(FATAL_ERROR "the layer include scan misses a forbidden include (${rule})")
        endif()
    endforeach()

    # 3. A Qt include fails to compile for the lower layers.
    set(qt_probe ${CMAKE_BINARY_DIR}/layer-rules/qt-include.cpp)
    file(WRITE ${qt_probe} "#include <QObject>\nint main() { return 0; }\n")
    try_compile(qt_compiles ${CMAKE_BINARY_DIR}/layer-rules/qt SOURCES ${qt_probe}
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${src}")
    if(qt_compiles)
        message(FATAL_ERROR "a Qt include compiles with the core's include roots")
    endif()

    # 4. What the application includes from the core declares nothing of FFmpeg.
    set(exposure ${CMAKE_BINARY_DIR}/layer-rules/ffmpeg-exposure.cpp)
    file(WRITE ${exposure} "\
#include \"PlaybackCore/Engine/PlaybackEngine.h\"
#include \"PlaybackCore/Foundation/PlaybackError.h\"
#include \"PlaybackCore/Library/LibraryStore.h\"
#include \"PlaybackCore/Media/MediaFormatting.h\"
#include \"PlaybackCore/Media/MediaInfo.h\"
#include \"PlaybackCore/State/PlaybackSnapshot.h\"
#if defined(AVUTIL_AVUTIL_H) || defined(AVCODEC_AVCODEC_H) || defined(AVFORMAT_AVFORMAT_H)
#error FFmpeg is exposed by a header the application includes
#endif
int main() { return 0; }
")
    try_compile(hidden ${CMAKE_BINARY_DIR}/layer-rules/exposure SOURCES ${exposure}
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${src}" CXX_STANDARD 20
        OUTPUT_VARIABLE output)
    if(NOT hidden)
        message(FATAL_ERROR "FFmpeg leaks out of the core's FFmpeg files:\n${output}")
    endif()
    message(STATUS "Layer rules hold")
endfunction()

/*
 * Compresses a QImage to JPEG bytes in memory with libjpeg. EncodeJpeg converts the picture to
 * packed RGB, Run drives the compressor, and the Encoder object owns the compressor and its buffer
 * until the bytes are copied out. A fatal libjpeg error jumps back into Run, which then returns
 * false and leaves the output string untouched.
 */
#include "JpegEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which by default ends
// the process: jump back to the encoder instead.
struct ErrorManager {
    // Must stay the first member: OnError casts the jpeg_error_mgr pointer back to ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

// Everything that must outlive a longjmp lives here, outside the jumping frame.
struct Encoder {
    jpeg_compress_struct info{};
    ErrorManager error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
    ~Encoder() {
        if (created) jpeg_destroy_compress(&info);
        // jpeg_mem_dest allocates the buffer with malloc and leaves freeing it to the caller.
        std::free(buffer);
    }
};

bool Run(Encoder& e, const QImage& rgb, int quality) {
    e.info.err = jpeg_std_error(&e.error.base);
    e.error.base.error_exit = OnError;
    e.error.base.emit_message = Quiet;
    // Set before the first libjpeg call that can fail, since OnError needs a valid jump target.
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.buffer, &e.size);
    e.info.image_width = static_cast<JDIMENSION>(rgb.width());
    e.info.image_height = static_cast<JDIMENSION>(rgb.height());
    e.info.input_components = 3;
    e.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    jpeg_start_compress(&e.info, TRUE);
    while (e.info.next_scanline < e.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(e.info.next_scanline)));
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    // Flushes the remaining data and sets the final buffer and size, so both are read only after
    // this.
    jpeg_finish_compress(&e.info);
    return true;
}

}  // namespace

bool EncodeJpeg(const QImage& picture, int quality, std::string& out) {
    if (picture.isNull()) return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return false;
    Encoder e;
    if (!Run(e, rgb, quality) || !e.buffer) return false;
    out.assign(reinterpret_cast<const char*>(e.buffer), e.size);
    return true;
}

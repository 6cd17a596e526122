/*
 * Converts between JPEG bytes in memory and QImage through libjpeg. DecodeJpeg and EncodeJpeg own
 * the images, strings and buffers and raise the exceptions; RunDecode and RunEncode make the
 * libjpeg calls and report failure as false. This split matters because libjpeg's errors leave by
 * longjmp, which runs no destructors.
 */
#include "platform/JpegImage.h"

#include "platform/Errors.h"
#include "platform/PictureLimits.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the call that began the work.
struct JumpError {
    // Must stay the first member: JumpBack casts libjpeg's pointer to this manager back to the
    // whole JumpError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1);
}

// Takes the place of the handler that prints warnings, so data with recoverable damage is decoded
// without a message.
void Quiet(j_common_ptr, int) {}

// Runs the decoder; false when libjpeg gave up. Holds no object with a
// destructor across the jump.
bool RunDecode(const std::string& bytes, QImage& out, bool& tooLarge, unsigned& width, unsigned& height)
{
    jpeg_decompress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpBack;
    err.mgr.emit_message = Quiet;
    // Set before the first libjpeg call that can fail. It returns 0 now and 1 after a jump from
    // JumpBack, and then the decoder's memory is released here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Refused before anything is decoded or allocated for the pixels.
    if (int64_t(cinfo.image_width) * int64_t(cinfo.image_height) > kMaxPicturePixels) {
        // Hands the size back so that DecodeJpeg can report it outside the reach of the jump.
        tooLarge = true;
        width = cinfo.image_width;
        height = cinfo.image_height;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The rows are written straight into an RGB888 image, which holds exactly three bytes per
    // pixel.
    if (cinfo.output_components != 3 || cinfo.output_width > 65535 || cinfo.output_height > 65535) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    if (out.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Asks for each row's address because QImage pads rows to four bytes: 5 pixels take 15
        // bytes but the next row starts at 16.
        JSAMPROW row = out.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool RunEncode(const QImage& rgb, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    JumpError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpBack;
    err.mgr.emit_message = Quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The buffer starts as null, so libjpeg allocates it with malloc and the caller must free it.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's parameter is not const, though it only reads the row here.
        JSAMPROW row = const_cast<unsigned char*>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

QImage DecodeJpeg(const std::string& bytes)
{
    QImage out;
    bool tooLarge = false;
    unsigned width = 0, height = 0;
    if (!RunDecode(bytes, out, tooLarge, width, height)) {
        // An oversized picture goes to CheckPictureSize first; the general format error follows
        // only if that call returns.
        if (tooLarge)
            CheckPictureSize(width, height);
        throw EFormatError("No es un archivo JPEG válido");
    }
    return out.convertToFormat(QImage::Format_RGB32);
}

std::string EncodeJpeg(const QImage& image, int quality)
{
    if (image.isNull())
        throw EWriteError("La imagen está vacía");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Quality is brought into 1 to 100: 0 becomes 1 and 150 becomes 100.
    const bool ok = RunEncode(rgb, quality < 1 ? 1 : (quality > 100 ? 100 : quality), &buffer, &size);
    std::string out;
    if (ok && buffer)
        out.assign(reinterpret_cast<const char*>(buffer), size);
    // Freed before the throw below, so a failed encoding does not leak it; freeing null does
    // nothing.
    std::free(buffer);
    if (!ok)
        throw EWriteError("No se puede escribir la imagen JPEG");
    return out;
}

#pragma once
// JPEG encoding of pictures through libjpeg: colour, baseline.
#include <QImage>

#include <string>

constexpr int PICTURE_JPEG_QUALITY = 90;

// The picture as JPEG file bytes; false (and out untouched) when it cannot be encoded.
bool EncodeJpeg(const QImage& picture, int quality, std::string& out);

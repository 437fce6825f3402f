#pragma once

// Picture routines of the letter engine: bilinear resizing in 16.16 fixed point, and reading a
// bitmap or JPEG picture out of a database field.

#include <QByteArray>
#include <QImage>
#include <QString>

/// Resizes to the largest width and height (0: no limit), keeping the proportions; enlarges
/// only with Enlarge. Nothing happens when the width stays.
void SmoothResize(QImage &Bitmap, int MaxWidth, int MaxHeight, bool Enlarge);
/// Resamples Source to Target's size (24 bits per pixel) by bilinear weights in 16.16 fixed
/// point; equal sizes copy the source.
void SmoothResizeToBmp(const QImage &Source, QImage &Target);

/// 1 when the bytes are a bitmap, 2 a JPEG picture, 0 neither; the picture in Picture.
int ReadFieldToPicture(const QByteArray &Data, QImage &Picture);
/// The same, the picture converted to a bitmap either way.
int ReadFieldToBitmap(const QByteArray &Data, QImage &Bitmap);
/// False for an empty name; otherwise saves as JPEG with the quality.
bool SavePictureToJPGFile(const QImage &Picture, const QString &FileName, int Quality);
bool SaveBitmapToJPGFile(const QImage &Bitmap, const QString &FileName, int Quality);

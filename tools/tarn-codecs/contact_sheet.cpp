/*
 * Builds a contact sheet. Each input file is decoded through decodeFile, and its first picture is
 * cloned out of the decoder's memory. The pictures are laid out row by row, kColumns to a row.
 * Each one is scaled to the largest even size that keeps its display aspect, centred in its tile
 * and blended over a dark grey 4:2:0 sheet, with a caption strip blended across the tile's bottom.
 * Inputs that give no picture, and pictures that cannot be scaled, become error lines instead of
 * tiles.
 */
#include "tarn-codecs/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <tarn/frame_conversion.h>
#include <tarn/video_frame.h>

#include "tarn-codecs/decoder_run.h"

namespace tarntool {
namespace {

using tarn::VideoFrame;

constexpr int kTileWidth = 240;
constexpr int kTileHeight = 150;
constexpr int kMargin = 4;
constexpr int kCaptionHeight = 20;
constexpr int kColumns = 4;
constexpr unsigned int kSheetBackground = 0x303030;  // dark grey (RGB)

// Rounds down to even, with 2 as the minimum, because 4:2:0 chroma is halved in both directions;
// for example 151 gives 150 and 1 gives 2.
int even(int n)
{
    return std::max(2, n & ~1);
}

// The largest even-sized rectangle of the picture's display aspect inside the tile's picture area.
QSize fittedSize(const VideoFrame& frame)
{
    // Scale factors below 1 count as 1. For example, 704x288 with a vertical scale of 2 displays
    // as 704x576. The 232x142 area then limits it by height, so the thumbnail becomes 172 wide and
    // about 142 high.
    const double displayWidth = double(frame.width()) * std::max<int>(1, frame.getScaleX());
    const double displayHeight = double(frame.height()) * std::max<int>(1, frame.getScaleY());
    const double areaWidth = kTileWidth - 2 * kMargin;
    const double areaHeight = kTileHeight - 2 * kMargin;
    const double factor = std::min(areaWidth / displayWidth, areaHeight / displayHeight);
    return QSize(even(int(displayWidth * factor)), even(int(displayHeight * factor)));
}

// A caption as a 4:2:0 overlay with an alpha plane: white text on a translucent black strip.
VideoFrame captionOverlay(const QString& text, int width)
{
    QImage image(width, kCaptionHeight, QImage::Format_ARGB32);
    // Alpha 170 makes the strip translucent while the text stays opaque white. The painter is
    // scoped so that it has finished before the image is converted.
    image.fill(qRgba(0, 0, 0, 170));
    {
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The text is inset 4 pixels on each side, and long labels are elided in the middle to
        // fit.
        painter.drawText(image.rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text, Qt::ElideMiddle, width - 8));
    }
    VideoFrame overlay(width, kCaptionHeight, VideoFrame::Format_YUV420P, tarn::BufferProperties(16));
    // The colour planes are copied first and then the alpha plane; if either step fails, a null
    // frame is returned and the caller skips the caption.
    if (!tarn::qimage2videoFrame(image, overlay, 0, 0, false, 0, 1) ||
        !tarn::qImageAlphaChannel2videoFrame(image, overlay))
        return VideoFrame();
    return overlay;
}

// The first picture of a file, copied out of the decoder's memory.
VideoFrame firstPicture(const SheetInput& input, std::string& error)
{
    VideoFrame first;
    const DecoderRun run = decodeFile(input.path, input.letter ? input.letter : letterForFile(input.path), false,
                                      [&first](const VideoFrame& frame) {
                                          // Only the first frame is cloned, but decodeFile still
                                          // decodes the whole file because its callback cannot
                                          // stop it.
                                          if (first.isNull())
                                              first = frame.clone(tarn::BufferProperties(32));
                                      });
    // A decoder error takes priority over the "no picture decoded" message.
    if (!run.error.empty())
        error = run.error;
    else if (first.isNull())
        error = "no picture decoded";
    return first;
}

}  // namespace

unsigned char letterForFile(const std::string& path)
{
    // Only a ".field" suffix, in any case, gives 'p'; every other file gets 0, so the image type
    // comes from the stream.
    return QFileInfo(QString::fromStdString(path)).suffix().toLower() == "field" ? 'p' : 0;
}

SheetResult writeContactSheet(const std::vector<SheetInput>& inputs, const std::string& outPath)
{
    SheetResult result;
    std::vector<std::pair<VideoFrame, QString>> pictures;
    for (const SheetInput& input : inputs) {
        std::string error;
        VideoFrame picture = firstPicture(input, error);
        if (picture.isNull()) {
            result.errors.push_back(input.path + ": " + error);
            continue;
        }
        // The label shows the stored size, not the display size, for example "clip.mp4
        // 1920x1080".
        const QString label = QStringLiteral("%1  %2x%3")
                                  .arg(QFileInfo(QString::fromStdString(input.path)).fileName())
                                  .arg(picture.width())
                                  .arg(picture.height());
        pictures.emplace_back(picture, label);
    }
    if (pictures.empty())
        return result;

    // Fewer pictures than kColumns make one narrower row. For example, 6 pictures give 4 columns
    // and (6+3)/4 = 2 rows, so the sheet is 960x300.
    const int columns = std::min<int>(kColumns, int(pictures.size()));
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    VideoFrame sheet(columns * kTileWidth, rows * kTileHeight, VideoFrame::Format_YUV420P, tarn::BufferProperties(32));
    // The sheet must be mapped before it can be filled; if mapping fails, nothing is drawn or
    // saved, and written stays false.
    if (!sheet.map(VideoFrame::ReadWrite))
        return result;
    sheet.fillRgb(kSheetBackground, tarn::Rect{0, 0, sheet.width(), sheet.height()});
    sheet.unmap();

    for (size_t i = 0; i < pictures.size(); ++i) {
        // The tile origin comes from the index: with 4 columns, picture 5 sits in column 1 of row
        // 1, at (240,150).
        const int tileX = int(i) % columns * kTileWidth;
        const int tileY = int(i) / columns * kTileHeight;
        const QSize size = fittedSize(pictures[i].first);
        VideoFrame thumbnail(size.width(), size.height(), VideoFrame::Format_YUV420P, tarn::BufferProperties(16));
        if (!pictures[i].first.scaleTo(thumbnail, 0, 0, -1, -1)) {
            result.errors.push_back(pictures[i].second.toStdString() + ": cannot scale");
            continue;
        }
        // Even offsets keep the thumbnail on chroma sample boundaries; centring uses the whole
        // tile, not the inset area.
        const int x = tileX + even((kTileWidth - size.width()) / 2);
        const int y = tileY + even((kTileHeight - size.height()) / 2);
        sheet.alphaBlending(x, y, thumbnail, 255);
        const VideoFrame caption = captionOverlay(pictures[i].second, kTileWidth - 2 * kMargin);
        if (!caption.isNull())
            sheet.alphaBlending(tileX + kMargin, tileY + kTileHeight - kMargin - kCaptionHeight, caption, -1);
        ++result.tiles;
    }
    // save reports nothing, so success is judged by the file existing afterwards; a file left
    // there from an earlier run also counts.
    sheet.save(QString::fromStdString(outPath));
    result.written = QFileInfo::exists(QString::fromStdString(outPath));
    return result;
}

}  // namespace tarntool

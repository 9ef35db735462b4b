#pragma once
// TGraphic: the common face of pictures that can be sized, drawn on a canvas, loaded and
// saved (bitmaps, icons and the image formats of the libraries).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "base/SysUtils.h"
#include "platform/gdi/WinTypes.h"

namespace parch {

class TCanvas;
class TStream;

// Data that is not a valid picture of the expected format.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
// An operation the picture cannot do in its current state.
class EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// The clipboard format pictures travel in: a device-independent bitmap, its 40-byte header
// followed by 32-bit pixel rows (bottom row first for a positive height, as usual).
constexpr WORD CF_DIB = 8;

// Where a long operation on a picture (a load, a decode) stands when it reports progress.
enum TProgressStage { psStarting, psRunning, psEnding };

class TGraphic;
// Progress of a long operation: its stage, the share done (0 to 100), whether the part of the
// picture in `rect` should be shown now, and a text for the user (may be empty). A handler may
// throw EAbort to stop the operation.
using TProgressEvent = std::function<void(TGraphic* sender, TProgressStage stage, BYTE percentDone, bool redrawNow,
                                          const RECT& rect, const std::string& message)>;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetSize(int width, int height) = 0;
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool transparent);
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Draws the picture stretched into rect of the canvas.
    virtual void Draw(TCanvas& canvas, const RECT& rect) = 0;

    // EInvalidGraphic for data that is not a picture of this kind.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // Whether `graphic` shows the same picture: a picture of the same class, both empty, or
    // both saving the same bytes.
    virtual bool Equals(TGraphic* graphic);
    // The picture as a form stores it among its properties; the base reads and writes what
    // LoadFromStream and SaveToStream do.
    virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
    virtual void WriteData(TStream& stream) { SaveToStream(stream); }

    // The picture as clipboard data: the format it travels in and the data in that format,
    // which the clipboard takes as it stands. The base has no clipboard form and raises
    // EInvalidGraphicOperation.
    virtual void SaveToClipboardFormat(WORD& format, std::vector<BYTE>& data);
    // Takes the picture from clipboard data; EInvalidGraphic, leaving the picture as it was,
    // for a format or data it cannot take. The base takes none.
    virtual void LoadFromClipboardFormat(WORD format, const std::vector<BYTE>& data);

    // Copies this picture into `destination` in a way of its own (a JPEG image hands a bitmap
    // its decoded pixels as they are); false when it has none, and the destination copies by
    // drawing.
    virtual bool AssignTo(TGraphic& destination);

    // Copies another picture; nullptr empties this one. EConvertError when the kinds do not
    // convert.
    virtual void Assign(TGraphic* source) = 0;
    // A new, empty picture of the same class (TPicture copies through it).
    virtual std::unique_ptr<TGraphic> NewEmpty() const = 0;

    TChangeEvent OnChange;
    TProgressEvent OnProgress;

protected:
    TGraphic() = default;
    virtual void Changed();
    // Fires OnProgress when it is set.
    virtual void Progress(TGraphic* sender, TProgressStage stage, BYTE percentDone, bool redrawNow, const RECT& rect,
                          const std::string& message);

private:
    bool transparent_ = false;
    bool modified_ = false;
};

}  // namespace parch

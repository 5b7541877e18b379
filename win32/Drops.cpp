// Drops on the window: files (the shell's old WM_DROPFILES, and OLE's drag and drop) and text
// with the HTML beside it (OLE's, from a browser say). Files and text dropped on the decode
// tab are read as a thread; a file dropped anywhere else goes into the encode tab's file field.
#include <windows.h>

#include <commctrl.h>

#include "app/WindowTexts.h"
#include "platform/WideText.h"
#include "uMain.h"

namespace {

// The bytes of one format of the data object, up to the first NUL of its unit; empty when
// it offers none.
std::string FormatBytes(IDataObject* data, CLIPFORMAT format, std::size_t unit) {
    FORMATETC wanted{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&wanted, &medium)))
        return std::string();
    std::string bytes;
    if (const void* locked = GlobalLock(medium.hGlobal)) {
        bytes.assign(static_cast<const char*>(locked), GlobalSize(medium.hGlobal) / unit * unit);
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    for (std::size_t at = 0; at + unit <= bytes.size(); at += unit)
        if (bytes.compare(at, unit, std::string(unit, '\0')) == 0) {
            bytes.resize(at);
            break;
        }
    return bytes;
}

std::vector<std::string> DroppedFiles(HDROP drop) {
    std::vector<std::string> files;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        files.push_back(WideToUtf8(path));
    }
    return files;
}

bool Offers(IDataObject* data, CLIPFORMAT format) {
    FORMATETC wanted{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data->QueryGetData(&wanted) == S_OK;
}

CLIPFORMAT HtmlFormat() {
    static const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"HTML Format"));
    return format;
}

class TDropTarget final : public IDropTarget {
public:
    TDropTarget(HWND form, const bool& busy, std::function<void(TForm1::TDropped)> take)
        : FForm(form), FBusy(busy), FTake(std::move(take)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --FReferences;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FAccepts =
            Offers(data, CF_HDROP) || Offers(data, CF_UNICODETEXT) || Offers(data, HtmlFormat());
        *effect = FAccepts && !FBusy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = FAccepts && !FBusy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        if (FBusy)
            return S_OK;
        TForm1::TDropped dropped;
        dropped.Point = POINT{at.x, at.y};
        ScreenToClient(FForm, &dropped.Point);
        FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&files, &medium))) {
            dropped.Files = DroppedFiles(static_cast<HDROP>(medium.hGlobal));
            ReleaseStgMedium(&medium);
        }
        if (dropped.Files.empty()) {
            std::string wide = FormatBytes(data, CF_UNICODETEXT, sizeof(wchar_t));
            std::wstring text(wide.size() / sizeof(wchar_t), L'\0');
            wide.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
            dropped.Text = WideToUtf8(text);
            dropped.Html = FormatBytes(data, HtmlFormat(), 1);
        }
        if (dropped.Files.empty() && dropped.Text.empty() && dropped.Html.empty())
            return S_OK;
        *effect = DROPEFFECT_COPY;
        FTake(std::move(dropped));
        return S_OK;
    }

private:
    HWND FForm;
    const bool& FBusy;
    std::function<void(TForm1::TDropped)> FTake;
    ULONG FReferences = 1;
    bool FAccepts = false;
};

} // namespace

void TForm1::RegisterDrops() {
    FDropTarget = new TDropTarget(FHandle, FBusy, [this](TDropped dropped) {
        FDropped = std::move(dropped);
        PostMessageW(FHandle, kDropped, 0, 0);
    });
    // Without OLE (a program that did not initialise it) the shell's WM_DROPFILES still come.
    FDropsRegistered = SUCCEEDED(RegisterDragDrop(FHandle, FDropTarget));
}

void TForm1::RevokeDrops() {
    if (FDropsRegistered)
        RevokeDragDrop(FHandle);
    FDropsRegistered = false;
    if (FDropTarget != nullptr)
        FDropTarget->Release();
    FDropTarget = nullptr;
}

void TForm1::Drop(HDROP drop) {
    TDropped dropped;
    dropped.Files = DroppedFiles(drop);
    DragQueryPoint(drop, &dropped.Point);
    DragFinish(drop);
    if (!FBusy)
        WhenIdle([this, dropped] { Dropped(dropped); });
}

void TForm1::Dropped(const TDropped& dropped) {
    // The tab under the drop: a tab's label, or the page shown.
    POINT point = dropped.Point;
    MapWindowPoints(FHandle, Pages, &point, 1);
    TCHITTESTINFO hit{point, 0};
    int tab = static_cast<int>(SendMessageW(Pages, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (tab < 0)
        tab = static_cast<int>(SendMessageW(Pages, TCM_GETCURSEL, 0, 0));
    if (!dropped.Files.empty() && tab != 1) {
        OpenFileArgument(dropped.Files.front());
        return;
    }
    ShowTab(1);
    if (!dropped.Files.empty()) {
        DecodeFiles(dropped.Files);
        return;
    }
    FNothingFound = kChineseNothingDropped;
    DecodeText(dropped.Text, dropped.Html);
}

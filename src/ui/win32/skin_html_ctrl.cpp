#include "ui/win32/skin_html_ctrl.h"

#include <array>
#include <optional>
#include <string>

#include "ui/page_language.h"

namespace nox::ui {
namespace {

constexpr wchar_t kWindowClass[] = L"NoxwatchPageControl";
constexpr wchar_t kDeclaredFunctionAttribute[] = L"zcore";

HINSTANCE ThisModule() { return GetModuleHandleW(nullptr); }

bool RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (GetClassInfoExW(ThisModule(), kWindowClass, &window_class)) return true;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ThisModule();
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0;
}

// An attribute of an element as the page holds it: its text when it is a string.
PageAttribute ReadAttribute(IHTMLElement* element, const wchar_t* name) {
  OwnedBstr attribute(name);
  OwnedVariant value;
  if (FAILED(element->getAttribute(attribute.get(), 0, value.get())) || value.value().vt != VT_BSTR) return std::nullopt;
  const BSTR text = value.value().bstrVal;
  return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

}  // namespace

CSkinHtmlCtrl::CSkinHtmlCtrl()
    : browser_events_([this] { OnDocumentComplete(); }), document_events_([this] { OnClick(); }) {}

CSkinHtmlCtrl::~CSkinHtmlCtrl() {
  if (window_) DestroyWindow(window_);
  ReleaseBrowser();
}

std::wstring CSkinHtmlCtrl::PageAddress(sys::Language language) {
  std::array<wchar_t, 520> program{};
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) return {};
  const std::string fragment = PageLanguageFragment(language);
  return L"res://" + std::wstring(program.data(), length) + L"/main.htm" + std::wstring(fragment.begin(), fragment.end());
}

bool CSkinHtmlCtrl::Create(HWND parent, UINT page_ready_message) {
  if (window_ || !RegisterWindowClass(WindowProc)) return false;
  parent_ = parent;
  page_ready_message_ = page_ready_message;
  RECT area{};
  GetClientRect(parent, &area);
  // Hidden until the page has loaded, so that the window never shows a half-drawn page.
  window_ = CreateWindowExW(WS_EX_TRANSPARENT, kWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                            area.right - area.left, area.bottom - area.top, parent, nullptr, ThisModule(), this);
  return window_ != nullptr;
}

LRESULT CALLBACK CSkinHtmlCtrl::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<CSkinHtmlCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_SIZE:
        self->FitBrowser();
        return 0;
      case WM_DESTROY:
        self->Disconnect();
        break;
      case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->ReleaseBrowser();
        self->window_ = nullptr;
        break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool CSkinHtmlCtrl::CreateBrowser() {
  if (window_ == nullptr) return false;
  site_.set_window(window_);
  // A browser control without its HTML engine (a stripped-down system) would never complete a
  // document, and the window would wait for its page for ever: that counts as no browser.
  ComPtr<IUnknown> engine;
  if (FAILED(CoCreateInstance(__uuidof(HTMLDocument), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, engine.ReceiveVoid())))
    return false;
  engine.Reset();
  ComPtr<IOleObject> object;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.ReceiveVoid())))
    return false;
  RECT area{};
  GetClientRect(window_, &area);
  if (FAILED(object->SetClientSite(&site_)) ||
      FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, window_, &area))) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    return false;
  }
  browser_object_ = object;
  browser_ = object.As<IWebBrowser2>(IID_IWebBrowser2);
  if (!browser_) {
    ReleaseBrowser();
    return false;
  }
  browser_link_.Connect(browser_.get(), DIID_DWebBrowserEvents2, static_cast<IDispatch*>(&browser_events_));
  // Script errors raise no dialog; nothing dropped onto the window opens.
  browser_->put_Silent(VARIANT_TRUE);
  browser_->put_RegisterAsDropTarget(VARIANT_FALSE);
  return true;
}

void CSkinHtmlCtrl::FitBrowser() {
  if (!browser_object_) return;
  ComPtr<IOleInPlaceObject> in_place = browser_object_.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
  if (!in_place) return;
  RECT area{};
  GetClientRect(window_, &area);
  in_place->SetObjectRects(&area, &area);
}

bool CSkinHtmlCtrl::Navigate(const std::wstring& address) {
  if (address.empty()) return false;
  if (!browser_ && !CreateBrowser()) return false;
  OwnedBstr url(address);
  OwnedVariant none;
  return SUCCEEDED(browser_->Navigate(url.get(), none.get(), none.get(), none.get(), none.get()));
}

void CSkinHtmlCtrl::OnDocumentComplete() {
  if (!browser_) return;
  if (!document_) {
    ComPtr<IDispatch> document;
    if (SUCCEEDED(browser_->get_Document(document.Receive())) && document) {
      document_ = document.As<IHTMLDocument2>(IID_IHTMLDocument2);
      if (document_)
        document_link_.Connect(document_.get(), __uuidof(HTMLDocumentEvents), static_cast<IDispatch*>(&document_events_));
    }
  }
  if (document_) {
    ComPtr<IHTMLElement> body;
    if (SUCCEEDED(document_->get_body(body.Receive())) && body) {
      if (PageAttribute declared = ReadAttribute(body.get(), kDeclaredFunctionAttribute))
        declared_function_ = *declared;
    }
  }
  PostMessageW(parent_, page_ready_message_, 0, 0);
  if (window_ && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNORMAL);
}

void CSkinHtmlCtrl::OnClick() {
  if (callback_ == nullptr || !document_) return;
  ComPtr<IHTMLWindow2> page_window;
  ComPtr<IHTMLEventObj> event;
  ComPtr<IHTMLElement> element;
  if (FAILED(document_->get_parentWindow(page_window.Receive())) || !page_window) return;
  if (FAILED(page_window->get_event(event.Receive())) || !event) return;
  if (FAILED(event->get_srcElement(element.Receive())) || !element) return;
  OwnedBstr id;
  if (FAILED(element->get_id(id.Receive()))) return;
  const std::wstring element_id = id.Text();
  if (element_id.empty()) return;
  callback_->OnElementClick(element_id, ReadAttribute(element.get(), L"zparam1"),
                            ReadAttribute(element.get(), L"zparam2"));
}

bool CSkinHtmlCtrl::NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) {
  if (!document_ || declared_function_.empty()) return false;
  ComPtr<IDispatch> script;
  if (FAILED(document_->get_Script(script.Receive())) || !script) return false;
  OwnedBstr name(declared_function_);
  LPOLESTR names[] = {name.get()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  // The texts travel as values: nothing in them is ever read as script.
  OwnedBstr texts[] = {OwnedBstr(param), OwnedBstr(function), OwnedBstr(sub)};
  VARIANT arguments[3];
  for (int i = 0; i < 3; ++i) {
    VariantInit(&arguments[i]);
    arguments[i].vt = VT_BSTR;
    arguments[i].bstrVal = texts[i].get();
  }
  DISPPARAMS call{arguments, nullptr, 3, 0};
  OwnedVariant result;
  return SUCCEEDED(script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call, result.get(), nullptr,
                                  nullptr));
}

void CSkinHtmlCtrl::Disconnect() {
  browser_link_.Disconnect();
  document_link_.Disconnect();
}

void CSkinHtmlCtrl::ReleaseBrowser() {
  Disconnect();
  document_.Reset();
  browser_.Reset();
  if (browser_object_) {
    browser_object_->Close(OLECLOSE_NOSAVE);
    browser_object_->SetClientSite(nullptr);
    browser_object_.Reset();
  }
}

}  // namespace nox::ui

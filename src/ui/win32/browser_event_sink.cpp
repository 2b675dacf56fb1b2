#include "ui/win32/browser_event_sink.h"

#include <exdisp.h>
#include <exdispid.h>

#include <utility>

namespace nox::ui {
namespace {

// The event's argument `position` places from the end (the dispatch order is reversed), when
// it is there and has the type asked for.
VARIANT* Argument(DISPPARAMS* parameters, UINT position, VARTYPE type) {
  if (parameters == nullptr || position >= parameters->cArgs) return nullptr;
  VARIANT* argument = &parameters->rgvarg[position];
  return argument->vt == type ? argument : nullptr;
}

}  // namespace

BrowserEventSink::BrowserEventSink(std::function<void()> on_document_complete)
    : DispatchSink(DIID_DWebBrowserEvents2), on_document_complete_(std::move(on_document_complete)) {}

HRESULT BrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) {
  switch (id) {
    case DISPID_DOCUMENTCOMPLETE:
      on_document_complete_();
      break;
    case DISPID_FILEDOWNLOAD: {
      // FileDownload(ActiveDocument, Cancel); the first argument came with later browsers.
      // A document the browser shows itself (the page, a frame's page) arrives here too on
      // those, flagged as an active document, and must not be stopped; any file that would
      // be saved is.
      const VARIANT* active = parameters && parameters->cArgs >= 2 ? Argument(parameters, 1, VT_BOOL) : nullptr;
      if (active != nullptr && active->boolVal != VARIANT_FALSE) break;
      if (VARIANT* cancel = Argument(parameters, 0, VT_BYREF | VT_BOOL)) *cancel->pboolVal = VARIANT_TRUE;
      break;
    }
    default:
      break;
  }
  return S_OK;
}

}  // namespace nox::ui

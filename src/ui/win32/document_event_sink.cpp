#include "ui/win32/document_event_sink.h"

#include <mshtmdid.h>
#include <mshtml.h>

#include <utility>

namespace nox::ui {

DocumentEventSink::DocumentEventSink(std::function<void()> on_click)
    : DispatchSink(__uuidof(HTMLDocumentEvents)), on_click_(std::move(on_click)) {}

HRESULT DocumentEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  if (id == DISPID_HTMLDOCUMENTEVENTS_ONCLICK) {
    on_click_();
    // The click goes on to the page's own handlers and default action.
    if (result) {
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
    }
  }
  return S_OK;
}

}  // namespace nox::ui

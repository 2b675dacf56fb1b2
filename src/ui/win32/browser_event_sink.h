// The browser's events that the page control acts on (DWebBrowserEvents2): a completed document
// or frame, and a file download, which is refused. Every other event is ignored.
#pragma once

#include <functional>

#include "ui/win32/dispatch_sink.h"

namespace nox::ui {

class BrowserEventSink final : public DispatchSink {
 public:
  explicit BrowserEventSink(std::function<void()> on_document_complete);

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

 private:
  std::function<void()> on_document_complete_;
};

}  // namespace nox::ui

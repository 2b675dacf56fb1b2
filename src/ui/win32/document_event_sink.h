// The page document's events (HTMLDocumentEvents) that the page control acts on: a click
// anywhere in the document. The control reads the clicked element from the document's event.
#pragma once

#include <functional>

#include "ui/win32/dispatch_sink.h"

namespace nox::ui {

class DocumentEventSink final : public DispatchSink {
 public:
  explicit DocumentEventSink(std::function<void()> on_click);

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override;

 private:
  std::function<void()> on_click_;
};

}  // namespace nox::ui

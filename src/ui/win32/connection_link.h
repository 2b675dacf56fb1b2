// One event connection from a COM object's connection point to a sink, undone when it leaves
// scope or when Disconnect is called.
#pragma once

#include <ocidl.h>

#include "ui/win32/com_ptr.h"

namespace nox::ui {

class ConnectionLink {
 public:
  ConnectionLink() = default;
  ConnectionLink(const ConnectionLink&) = delete;
  ConnectionLink& operator=(const ConnectionLink&) = delete;
  ~ConnectionLink() { Disconnect(); }

  bool Connect(IUnknown* source, REFIID events, IUnknown* sink) {
    Disconnect();
    ComPtr<IConnectionPointContainer> container;
    if (source == nullptr || FAILED(source->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid())))
      return false;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(events, point.Receive()))) return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(sink, &cookie))) return false;
    point_ = point;
    cookie_ = cookie;
    return true;
  }
  void Disconnect() {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
    cookie_ = 0;
  }
  bool connected() const { return static_cast<bool>(point_); }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace nox::ui

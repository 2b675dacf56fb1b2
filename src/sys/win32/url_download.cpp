// The system's URL-moniker downloader, watched through its progress callback so that the
// download's limits hold.
#include "sys/url_download.h"

#include <windows.h>
#include <urlmon.h>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

// Ends the download (E_ABORT from OnProgress) once the body, as announced or as received, goes
// past the limit, the deadline has passed, or a stop is asked for; the downloader has then
// taken at most the piece it reports, and the file is deleted. It reports only as the transfer
// moves, so a silent server is bounded by the downloader's own time-outs. It also refuses a
// server's error answer (OnResponse), which the downloader would otherwise save as the file.
// It lives on the caller's stack: URLDownloadToFileW is synchronous and lets go of it before
// returning, so the references it counts never free it.
class LimitedBindStatus final : public IBindStatusCallback, public IHttpNegotiate {
 public:
  explicit LimitedBindStatus(const DownloadLimits& limits)
      : max_bytes_(limits.max_bytes), deadline_(std::chrono::steady_clock::now() + limits.time), stop_(limits.stop) {}

  bool ended() const { return ended_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
      *object = static_cast<IBindStatusCallback*>(this);
    } else if (IsEqualIID(iid, IID_IHttpNegotiate)) {
      *object = static_cast<IHttpNegotiate*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&references_)); }

  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG progress_max, ULONG status, LPCWSTR) override {
    const bool body = status == BINDSTATUS_BEGINDOWNLOADDATA || status == BINDSTATUS_DOWNLOADINGDATA ||
                      status == BINDSTATUS_ENDDOWNLOADDATA;
    const bool stopped = stop_ != nullptr && stop_->load();
    if (stopped || std::chrono::steady_clock::now() >= deadline_ ||
        (body && (progress > max_bytes_ || progress_max > max_bytes_))) {
      ended_ = true;
      return E_ABORT;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR, LPCWSTR, LPWSTR* added_headers) override {
    if (added_headers != nullptr) *added_headers = nullptr;
    if (status >= kFirstErrorStatus) {
      ended_ = true;
      return E_ABORT;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* added_headers) override {
    if (added_headers != nullptr) *added_headers = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  // 4xx and 5xx: the server refused, or failed to give, the file.
  static constexpr DWORD kFirstErrorStatus = 400;

  const std::uint64_t max_bytes_;
  const std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* const stop_;
  LONG references_ = 1;
  bool ended_ = false;
};

}  // namespace

Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file, const DownloadLimits& limits) {
  if (CheckFault(FaultOp::kUrlDownload)) return win32::LastErrorStatus();
  LimitedBindStatus watch(limits);
  const HRESULT result = ::URLDownloadToFileW(nullptr, address.c_str(), file.c_str(), 0, &watch);
  // A downloader that went on after being told to end has still fetched what it may not keep.
  if (FAILED(result) || watch.ended()) {
    static_cast<void>(RemoveFile(file));
    return FAILED(result) ? static_cast<Status>(result) : static_cast<Status>(E_ABORT);
  }
  return kOk;
}

}  // namespace nox::sys

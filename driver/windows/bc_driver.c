/* BC.sys: the boot-start driver that deletes, early in the next start of Windows, the files the
   program listed in the registry. This file is its kernel side: the entry, the device, the
   notifications and the kernel services that the shared deletion logic asks for. */
#include <ntddk.h>

#include "driver/windows/kernel_calls.h"

/* The kernel exports the safe-boot mode as a variable; 0 is a normal start. */
__declspec(dllimport) extern ULONG InitSafeBootMode;

/* Supplies the shared deletion logic with Windows kernel services and forwards system events to
   it. DriverEntry prepares the locks, the cleaner, the handlers, the image-load callback and the
   device in that order, and undoes the earlier steps when a later one fails. The pass itself runs
   from the reinitialisation callback, while image loads are passed on as they happen. A file is
   reached one component at a time, each opened relative to the handle of its parent folder. */
#define BC_POOL_TAG 0x20634E42 /* "BNc " */
#define BC_LIST_COUNT 3

static const WCHAR kListKey[] = L"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Vardenic\\Ostrelle";
static const WCHAR kDeviceName[] = L"\\Device\\BC";
static const WCHAR kLinkName[] = L"\\DosDevices\\BC";

/* Indexed by the list number the shared code passes, so BC_LIST_COUNT must match the number of
   entry lists. */
static KSPIN_LOCK g_list_locks[BC_LIST_COUNT];
static PDEVICE_OBJECT g_device;

/* Borrows the text, which must outlive the UNICODE_STRING. Lengths there are in bytes without a
   terminator: 5 characters give 10. They must fit a USHORT. */
static void TextOf(UNICODE_STRING* out, const uint16_t* text, size_t length) {
  out->Buffer = (PWCH)text;
  out->Length = (USHORT)(length * sizeof(WCHAR));
  out->MaximumLength = out->Length;
}

static size_t LengthOf(const uint16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

static NTSTATUS OpenListKey(ACCESS_MASK access, HANDLE* key) {
  UNICODE_STRING name;
  OBJECT_ATTRIBUTES attributes;
  RtlInitUnicodeString(&name, kListKey);
  /* OBJ_KERNEL_HANDLE puts the handle in the kernel's own table, out of reach of user-mode code
     and usable in whatever process context this runs. */
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL, NULL);
  return ZwOpenKey(key, access, &attributes);
}

int32_t BcQueryListValue(const uint16_t* name, uint8_t* buffer, uint32_t size, uint32_t* length, uint32_t* type) {
  HANDLE key;
  UNICODE_STRING value_name;
  ULONG needed = 0;
  /* The data follows a fixed header in the returned structure, so the block needs room for both. */
  const ULONG header = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data);
  KEY_VALUE_PARTIAL_INFORMATION* info;
  NTSTATUS status;
  *length = 0;
  *type = 0;
  status = OpenListKey(KEY_QUERY_VALUE, &key);
  if (!NT_SUCCESS(status)) return status;
  info = (KEY_VALUE_PARTIAL_INFORMATION*)ExAllocatePoolWithTag(PagedPool, header + size, BC_POOL_TAG);
  if (info == NULL) {
    ZwClose(key);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  TextOf(&value_name, name, LengthOf(name));
  status = ZwQueryValueKey(key, &value_name, KeyValuePartialInformation, info, header + size, &needed);
  /* A value longer than the buffer: only its first `size` bytes are looked at. */
  if (NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW) {
    /* On overflow DataLength is the full length of the value, more than was returned, so it must
       be cut to size before copying. */
    const ULONG copied = info->DataLength < size ? info->DataLength : size;
    RtlCopyMemory(buffer, info->Data, copied);
    *length = copied;
    *type = info->Type;
    /* A cut value counts as success; the caller sees just the copied length. */
    status = STATUS_SUCCESS;
  }
  ExFreePoolWithTag(info, BC_POOL_TAG);
  ZwClose(key);
  return status;
}

int32_t BcDeleteListValue(const uint16_t* name) {
  HANDLE key;
  UNICODE_STRING value_name;
  NTSTATUS status = OpenListKey(KEY_ALL_ACCESS, &key);
  if (!NT_SUCCESS(status)) return status;
  TextOf(&value_name, name, LengthOf(name));
  status = ZwDeleteValueKey(key, &value_name);
  ZwClose(key);
  return status;
}

/* Opens `name` relative to `parent` (or absolute when parent is NULL), never following a
   reparse point; an entry that is one is refused. */
static NTSTATUS OpenStep(HANDLE parent, const uint16_t* name, size_t length, BOOLEAN last, HANDLE* out) {
  UNICODE_STRING text;
  OBJECT_ATTRIBUTES attributes;
  IO_STATUS_BLOCK io;
  FILE_BASIC_INFORMATION basic;
  HANDLE handle;
  NTSTATUS status;
  /* The last component is the file and gets the rights to delete it and change its attributes; the
     folders before it are opened merely to pass through. SYNCHRONIZE is required by the
     synchronous I/O option. */
  const ACCESS_MASK access = last ? (DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE)
                                  : (FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
  /* FILE_NON_DIRECTORY_FILE makes the open fail if the last component is a folder.
     FILE_OPEN_REPARSE_POINT opens a link itself instead of its target, so that the attribute check
     below can see it; the root is opened without it. */
  const ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | (last ? FILE_NON_DIRECTORY_FILE : FILE_DIRECTORY_FILE) |
                        (parent != NULL ? FILE_OPEN_REPARSE_POINT : 0);
  TextOf(&text, name, length);
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, parent, NULL);
  status = ZwOpenFile(&handle, access, &attributes, &io, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, options);
  if (!NT_SUCCESS(status)) return status;
  /* Asks the open handle rather than the name, so the object examined is the very one that will be
     used. */
  status = ZwQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation);
  if (NT_SUCCESS(status) && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) status = STATUS_ACCESS_DENIED;
  if (!NT_SUCCESS(status)) {
    ZwClose(handle);
    return status;
  }
  *out = handle;
  return STATUS_SUCCESS;
}

int32_t BcOpenForDelete(const uint16_t* root, size_t root_length, const uint16_t* rest, size_t rest_length,
                        uintptr_t* file) {
  HANDLE folder;
  size_t start = 0;
  NTSTATUS status = OpenStep(NULL, root, root_length, FALSE, &folder);
  if (!NT_SUCCESS(status)) return status;
  /* For dir\a.exe the loop opens dir as a folder at i = 3 and a.exe as the file at i = 9, the end
     of the text. */
  for (size_t i = 0; i <= rest_length; ++i) {
    HANDLE next;
    const BOOLEAN last = i == rest_length;
    if (!last && rest[i] != L'\\') continue;
    status = OpenStep(folder, rest + start, i - start, last, &next);
    /* The parent has served its purpose whether or not the step succeeded; the child's handle
       stays valid without it. */
    ZwClose(folder);
    if (!NT_SUCCESS(status)) return status;
    folder = next;
    start = i + 1;
  }
  *file = (uintptr_t)folder;
  return STATUS_SUCCESS;
}

int32_t BcSetNormalAttributes(uintptr_t file) {
  IO_STATUS_BLOCK io;
  FILE_BASIC_INFORMATION basic;
  /* Read first so that the timestamps are written back unchanged along with the new attributes. */
  NTSTATUS status = ZwQueryInformationFile((HANDLE)file, &io, &basic, sizeof basic, FileBasicInformation);
  if (!NT_SUCCESS(status)) return status;
  /* Zero would mean "leave the attributes alone"; FILE_ATTRIBUTE_NORMAL is what clears read-only
     and the rest. */
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return ZwSetInformationFile((HANDLE)file, &io, &basic, sizeof basic, FileBasicInformation);
}

int32_t BcSetDeleteDisposition(uintptr_t file) {
  IO_STATUS_BLOCK io;
  FILE_DISPOSITION_INFORMATION disposition;
  disposition.DeleteFile = TRUE;
  return ZwSetInformationFile((HANDLE)file, &io, &disposition, sizeof disposition, FileDispositionInformation);
}

void BcCloseFile(uintptr_t file) { ZwClose((HANDLE)file); }

/* Entries are touched while a spin lock is held, at DISPATCH_LEVEL, where a page fault would crash
   the system; hence non-paged memory. */
void* BcAllocate(size_t size) { return ExAllocatePoolWithTag(NonPagedPool, size, BC_POOL_TAG); }

/* The tag has to be the one used in BcAllocate. */
void BcFree(void* block) { ExFreePoolWithTag(block, BC_POOL_TAG); }

uintptr_t BcAcquireListLock(int list) {
  KIRQL previous;
  KeAcquireSpinLock(&g_list_locks[list], &previous);
  /* Taking the lock raises the IRQL; the previous level travels back as the lock state, and
     BcReleaseListLock restores it. */
  return previous;
}

void BcReleaseListLock(int list, uintptr_t state) { KeReleaseSpinLock(&g_list_locks[list], (KIRQL)state); }

static VOID NTAPI OnImageLoad(PUNICODE_STRING name, HANDLE process, PIMAGE_INFO info) {
  (void)process;
  /* Windows may call this without a name, and such a load is not counted. */
  if (name == NULL || name->Buffer == NULL) return;
  /* Length is in bytes and the text need not be zero-terminated, so the count of characters goes
     along. */
  BcImageLoaded((const uint16_t*)name->Buffer, name->Length / sizeof(WCHAR), info->SystemModeImage != 0);
}

static VOID NTAPI OnReinitialize(PDRIVER_OBJECT driver, PVOID context, ULONG count) {
  (void)driver;
  (void)context;
  (void)count;
  BcRunPass();
}

/* The device answers create, close and the shutdown notice with success. */
static NTSTATUS NTAPI Succeed(PDEVICE_OBJECT device, PIRP irp) {
  (void)device;
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  /* The request may be freed once completed, so the status is returned as a constant and not read
     back from irp. */
  return STATUS_SUCCESS;
}

static NTSTATUS CreateDevice(PDRIVER_OBJECT driver) {
  UNICODE_STRING device_name;
  UNICODE_STRING link_name;
  NTSTATUS status;
  RtlInitUnicodeString(&device_name, kDeviceName);
  RtlInitUnicodeString(&link_name, kLinkName);
  status = IoCreateDevice(driver, 0, &device_name, FILE_DEVICE_UNKNOWN, 0, FALSE, &g_device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&link_name, &device_name);
  if (NT_SUCCESS(status)) {
    status = IoRegisterShutdownNotification(g_device);
    /* Undoes the link here and the device below, so that a failure leaves neither name behind. */
    if (!NT_SUCCESS(status)) IoDeleteSymbolicLink(&link_name);
  }
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(g_device);
    g_device = NULL;
  }
  return status;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
  ULONG major = 0;
  ULONG minor = 0;
  NTSTATUS status;
  (void)registry_path;
  /* In safe mode the driver declines to load before it touches anything, so the list is left as it
     is. */
  if (InitSafeBootMode != 0) return STATUS_UNSUCCESSFUL;
  PsGetVersion(&major, &minor, NULL, NULL);
  if (!BcIsSupportedKernel(major, minor)) return STATUS_NOT_SUPPORTED;
  /* The locks must be ready before the cleaner starts, because putting an entry on a list takes
     one. */
  for (int i = 0; i < BC_LIST_COUNT; ++i) KeInitializeSpinLock(&g_list_locks[i]);
  if (!BcStartCleaner()) return STATUS_INSUFFICIENT_RESOURCES;
  driver->MajorFunction[IRP_MJ_CREATE] = Succeed;
  driver->MajorFunction[IRP_MJ_CLOSE] = Succeed;
  driver->MajorFunction[IRP_MJ_SHUTDOWN] = Succeed;
  /* Comes after the cleaner has started, since the callback can arrive at once and calls into it. */
  status = PsSetLoadImageNotifyRoutine(OnImageLoad);
  if (!NT_SUCCESS(status)) {
    BcStopCleaner();
    return status;
  }
  status = CreateDevice(driver);
  if (!NT_SUCCESS(status)) {
    /* The callback goes first, so that no new image load is passed to a cleaner that has been
       stopped. */
    PsRemoveLoadImageNotifyRoutine(OnImageLoad);
    BcStopCleaner();
    return status;
  }
  /* Returns no status and comes last, so there is no failure after it that would have to withdraw
     the registration. */
  IoRegisterBootDriverReinitialization(driver, OnReinitialize, NULL);
  return STATUS_SUCCESS;
}

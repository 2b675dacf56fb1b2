# Script mode: fails when the executable FILE imports a function that Windows XP lacks, so
# the shipped i686 program keeps loading there. OBJDUMP is the cross objdump.
execute_process(COMMAND "${OBJDUMP}" -p "${FILE}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the imports of ${FILE}")
endif()
set(newer_than_xp
  GetTickCount64 GetErrorMode InitializeCriticalSectionEx InitializeSRWLock AcquireSRWLockExclusive
  AcquireSRWLockShared InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable InitOnceExecuteOnce FlsAlloc CreateSymbolicLinkW
  GetFinalPathNameByHandleW GetFileInformationByHandleEx SetFileInformationByHandle CancelIoEx
  QueryFullProcessImageNameW CreateEventExW CreateMutexExW CreateSemaphoreExW
  GetSystemTimePreciseAsFileTime RegDeleteKeyExW RegDeleteTreeW RegGetValueW SHGetKnownFolderPath
  CompareStringEx LocaleNameToLCID GetLocaleInfoEx GetUserDefaultLocaleName)
foreach(name IN LISTS newer_than_xp)
  if(dump MATCHES "[ \t]${name}\n")
    message(FATAL_ERROR "${FILE} imports ${name}, which Windows XP does not have")
  endif()
endforeach()

# BC.sys, the boot-start driver, built for x86_64 and i686 with the mingw-w64 cross compilers
# whatever the build's own platform: a native-subsystem image entered at DriverEntry that
# imports from ntoskrnl.exe and hal.dll only. The program carries the image of its own
# architecture as resource 224; the Linux program carries the shipped (i686) one.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NOX_KERNEL_DRIVER_SOURCES
  ${PROJECT_SOURCE_DIR}/driver/boot_cleaner.cpp
  ${PROJECT_SOURCE_DIR}/driver/entry_stack.cpp
  ${PROJECT_SOURCE_DIR}/driver/object_path.cpp
  ${PROJECT_SOURCE_DIR}/driver/windows/kernel_boot_services.cpp)
file(GLOB NOX_KERNEL_DRIVER_HEADERS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/driver/*.h ${PROJECT_SOURCE_DIR}/driver/windows/*.h ${PROJECT_SOURCE_DIR}/src/removal/boot_list_layout.h)

function(nox_kernel_driver arch entry out)
  find_program(NOX_${arch}_CXX NAMES ${arch}-w64-mingw32-g++-posix ${arch}-w64-mingw32-g++ REQUIRED)
  find_program(NOX_${arch}_CC NAMES ${arch}-w64-mingw32-gcc-posix ${arch}-w64-mingw32-gcc REQUIRED)
  find_program(NOX_${arch}_WINDRES NAMES ${arch}-w64-mingw32-windres REQUIRED)
  execute_process(COMMAND ${NOX_${arch}_CC} -print-sysroot OUTPUT_VARIABLE sysroot OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(dir ${CMAKE_BINARY_DIR}/driver-${arch})
  set(common -O2 -ffreestanding -fno-stack-protector -mno-stack-arg-probe -Wall -Wextra
             -I${PROJECT_SOURCE_DIR} -I${PROJECT_SOURCE_DIR}/src)
  set(objects ${dir}/bc_driver.o ${dir}/bc_version.o)
  set(commands
    COMMAND ${NOX_${arch}_CC} ${common} -std=c11 -I/usr/${arch}-w64-mingw32/include/ddk
            -c ${PROJECT_SOURCE_DIR}/driver/windows/bc_driver.c -o ${dir}/bc_driver.o
    COMMAND ${NOX_${arch}_WINDRES} -i ${PROJECT_SOURCE_DIR}/driver/windows/bc_version.rc -o ${dir}/bc_version.o)
  foreach(source ${NOX_KERNEL_DRIVER_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    list(APPEND commands COMMAND ${NOX_${arch}_CXX} ${common} -std=c++20 -fno-exceptions -fno-rtti
         -fno-threadsafe-statics -c ${source} -o ${dir}/${name}.o)
    list(APPEND objects ${dir}/${name}.o)
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${commands}
    COMMAND ${NOX_${arch}_CC} -nostdlib -Wl,--subsystem,native -Wl,--dynamicbase -Wl,--nxcompat
            -Wl,--image-base,0x10000 -e ${entry} ${objects} -lntoskrnl -lhal -lgcc -o ${out}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/driver/windows/set_pe_checksum.py ${out}
    DEPENDS ${NOX_KERNEL_DRIVER_SOURCES} ${NOX_KERNEL_DRIVER_HEADERS} ${PROJECT_SOURCE_DIR}/driver/windows/bc_driver.c
            ${PROJECT_SOURCE_DIR}/driver/windows/bc_version.rc ${PROJECT_SOURCE_DIR}/driver/windows/set_pe_checksum.py
    COMMENT "Building the boot driver for ${arch}"
    VERBATIM)
endfunction()

set(NOX_BOOT_DRIVER_I686 ${CMAKE_BINARY_DIR}/generated/i686/bc.sys)
set(NOX_BOOT_DRIVER_X86_64 ${CMAKE_BINARY_DIR}/generated/x86_64/bc.sys)
nox_kernel_driver(i686 _DriverEntry@8 ${NOX_BOOT_DRIVER_I686})
nox_kernel_driver(x86_64 DriverEntry ${NOX_BOOT_DRIVER_X86_64})
add_custom_target(nox_boot_driver DEPENDS ${NOX_BOOT_DRIVER_I686} ${NOX_BOOT_DRIVER_X86_64})
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(NOX_BOOT_DRIVER_FILE ${NOX_BOOT_DRIVER_X86_64})
else()
  set(NOX_BOOT_DRIVER_FILE ${NOX_BOOT_DRIVER_I686})
endif()

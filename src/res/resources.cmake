# The product's resources, as TYPE ID FILE triples for nox_embed_resources.

# The boot driver (driver/windows): the image of the program's own architecture. The tests
# embed the same file.
set(NOX_PRODUCT_RESOURCES
  BINARYTYPE 224 ${NOX_BOOT_DRIVER_FILE})

# The reference folder icons: images and their table (see data/icons/make_folder_icons.py).
include(${PROJECT_SOURCE_DIR}/data/icons/folder_icons.cmake)
list(APPEND NOX_PRODUCT_RESOURCES
  BINARYTYPE 214 ${NOX_FOLDER_ICON_IMAGES}
  BINARYTYPE 215 ${NOX_FOLDER_ICON_TABLE})

# The signature resources: the CRC set and the scrambled known-path list (see
# data/signatures/make_signatures.py).
include(${PROJECT_SOURCE_DIR}/data/signatures/signatures.cmake)
list(APPEND NOX_PRODUCT_RESOURCES
  TEXTTYPE 213 ${NOX_CRC_SET_FILE}
  TEXTTYPE 216 ${NOX_KNOWN_PATHS_FILE})

# The page the window shows (src/ui/page, its texts from src/text, images from
# data/page/make_page_images.py), as HTML resources (type 23) under the names the page's res://
# addresses use.
list(APPEND NOX_PRODUCT_RESOURCES
  23 MAIN.HTM ${PROJECT_SOURCE_DIR}/src/ui/page/main.htm
  23 ZWEBAPP.JS ${PROJECT_SOURCE_DIR}/src/ui/page/zwebapp.js
  23 CSS.CSS ${PROJECT_SOURCE_DIR}/src/ui/page/css.css
  23 TEXTS_ZH.JS ${PROJECT_SOURCE_DIR}/src/text/texts_zh.js
  23 TEXTS_EN.JS ${PROJECT_SOURCE_DIR}/src/text/texts_en.js)
# The manual the footer's help link shows: README.md as a page, made by cmake/make_manual.py
# whenever either changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/make_manual.py)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/make_manual.py
          ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/generated/manual.htm
  RESULT_VARIABLE manual_result)
if(NOT manual_result EQUAL 0)
  message(FATAL_ERROR "cmake/make_manual.py could not make the manual from README.md")
endif()
list(APPEND NOX_PRODUCT_RESOURCES 23 MANUAL.HTM ${CMAKE_BINARY_DIR}/generated/manual.htm)
foreach(image BG.PNG BUTTON_MAIN.PNG BUTTON_NORMAL.PNG BUTTON_HOVER.PNG BUTTON_DOWN.PNG LOADING.GIF)
  list(APPEND NOX_PRODUCT_RESOURCES 23 ${image} ${PROJECT_SOURCE_DIR}/data/page/${image})
endforeach()

# The program's icon (see data/app_icon/make_app_icon.py): the window's big and small icons.
list(APPEND NOX_PRODUCT_RESOURCES ICON 128 ${PROJECT_SOURCE_DIR}/data/app_icon/noxwatch.ico)
# The main window's dialog template, for the Windows window only, and the version resource
# that carries the build text (Linux keeps it in a section of the program, app/posix/main.cpp).
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/src/res/version.rc.in ${CMAKE_BINARY_DIR}/generated/version.rc @ONLY)
  list(APPEND NOX_PRODUCT_RESOURCES
    RCSCRIPT 129 ${PROJECT_SOURCE_DIR}/src/res/main_dialog.rc
    RCSCRIPT 1 ${CMAKE_BINARY_DIR}/generated/version.rc)
endif()

# The udev rule that the write-protection switch installs on Linux (the package ships the same
# file in /usr/lib/noxwatch).
if(NOT WIN32)
  list(APPEND NOX_PRODUCT_RESOURCES
    TEXTTYPE 217 ${PROJECT_SOURCE_DIR}/packaging/udev/80-noxwatch-read-only.rules)
endif()

# The release public key that downloaded program files must be signed with (see README); kept
# apart so that test builds of the program can carry their own.
set(NOX_RELEASE_KEY_RESOURCES "")
if(NOX_RELEASE_PUBLIC_KEY)
  set(NOX_RELEASE_KEY_RESOURCES BINARYTYPE 230 ${NOX_RELEASE_PUBLIC_KEY})
endif()

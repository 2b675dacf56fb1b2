# Resources embedded into the test executable, as TYPE ID FILE triples.
set(NOX_TEST_RESOURCES
  TEXTTYPE 901 ${CMAKE_CURRENT_LIST_DIR}/sys/data/text_resource.txt
  23 902 ${CMAKE_CURRENT_LIST_DIR}/sys/data/page_resource.htm
  23 PAGE.HTM ${CMAKE_CURRENT_LIST_DIR}/sys/data/page_resource.htm
  BINARYTYPE 224 ${NOX_BOOT_DRIVER_FILE})
add_dependencies(noxwatch_tests nox_boot_driver)
# The product's reference folder icons, for the folder-icon tests.
list(APPEND NOX_TEST_RESOURCES
  BINARYTYPE 214 ${NOX_FOLDER_ICON_IMAGES}
  BINARYTYPE 215 ${NOX_FOLDER_ICON_TABLE})
add_dependencies(noxwatch_tests nox_folder_icons)
# The product's signature resources, for the signature and product-data tests.
list(APPEND NOX_TEST_RESOURCES
  TEXTTYPE 213 ${NOX_CRC_SET_FILE}
  TEXTTYPE 216 ${NOX_KNOWN_PATHS_FILE})
add_dependencies(noxwatch_tests nox_signatures)
# The main window's dialog template and icon, for the Windows window's tests.
if(WIN32)
  list(APPEND NOX_TEST_RESOURCES
    RCSCRIPT 129 ${PROJECT_SOURCE_DIR}/src/res/main_dialog.rc
    ICON 128 ${PROJECT_SOURCE_DIR}/data/app_icon/noxwatch.ico)
endif()
# The tests' own release public key, where the program keeps the real one.
list(APPEND NOX_TEST_RESOURCES BINARYTYPE 230 ${NOX_TEST_KEYS}/release.der)
add_dependencies(noxwatch_tests nox_test_keys)
# The product's udev rule, for the tests of the Linux write-protection switch.
if(NOT WIN32)
  list(APPEND NOX_TEST_RESOURCES TEXTTYPE 217 ${PROJECT_SOURCE_DIR}/packaging/udev/80-noxwatch-read-only.rules)
endif()

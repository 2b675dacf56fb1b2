# The reference folder icons of the fake-folder heuristic, drawn at build time by
# make_folder_icons.py: NOX_FOLDER_ICON_IMAGES (resource BINARYTYPE 214) and
# NOX_FOLDER_ICON_TABLE (BINARYTYPE 215). Targets in other folders that embed them depend on
# nox_folder_icons.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NOX_FOLDER_ICON_IMAGES ${CMAKE_BINARY_DIR}/generated/folder_icons.bin)
set(NOX_FOLDER_ICON_TABLE ${CMAKE_BINARY_DIR}/generated/folder_icon_table.bin)
add_custom_command(OUTPUT ${NOX_FOLDER_ICON_IMAGES} ${NOX_FOLDER_ICON_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_folder_icons.py
          ${NOX_FOLDER_ICON_IMAGES} ${NOX_FOLDER_ICON_TABLE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_folder_icons.py
  COMMENT "Drawing the reference folder icons"
  VERBATIM)
add_custom_target(nox_folder_icons DEPENDS ${NOX_FOLDER_ICON_IMAGES} ${NOX_FOLDER_ICON_TABLE})

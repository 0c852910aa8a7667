# Collects the .cpp files below the given folders (not platform/modules, whose modules build themselves).
function(lumo_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "/platform/modules/")
    list(FILTER found EXCLUDE REGEX "/game/main\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Adds every direct subfolder of DIR that has a CMakeLists.txt.
function(lumo_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A shared module loaded at run time by name from the program folder ("name.dll" -> bin/name.so). It is
# loaded RTLD_LOCAL without RTLD_DEEPBIND (the sanitizers refuse it), so it binds its own symbols itself.
function(lumo_add_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" C_VISIBILITY_PRESET hidden
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  # clang links its sanitizer runtime into the program only, so a sanitized module leaves those symbols
  # for the program to supply.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (LUMO_SANITIZE OR LUMO_FUZZ)))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# A module the program loads when it runs: installed beside the program.
function(lumo_install_module name)
  install(TARGETS ${name} LIBRARY DESTINATION ${LUMO_INSTALL_PROGRAM_DIR})
endfunction()

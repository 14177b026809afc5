# Windows system libraries bound at the first call instead of at start-up.
# An unattended install never opens a window, and under Wine each window
# library (user32, gdi32, shell32, ole32) adds megabytes to the process the
# moment it is loaded, before any file is copied. The library search is
# restricted to the system folder before the first of them is called
# (RestrictLibrarySearch), so binding late loads the same files.
#
# gs_delay_imports(<out-var> <dll>...): sets <out-var> to link items that
# take the place of the plain import libraries, each made at configure time
# from the toolchain's own import library (its exported names, as a
# module-definition file, through dlltool --output-delaylib), followed by
# the runtime's resolver.
function(gs_delay_imports out)
  set(items)
  foreach(dll IN LISTS ARGN)
    set(target gs_delay_${dll})
    if(NOT TARGET ${target})
      set(library ${CMAKE_BINARY_DIR}/delay-imports/lib${dll}_delay.a)
      if(NOT EXISTS ${library})
        execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${dll}.a
                        OUTPUT_VARIABLE plain OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${CMAKE_NM} ${plain} OUTPUT_VARIABLE symbols
                        RESULT_VARIABLE nm_failed)
        if(nm_failed OR NOT symbols)
          message(FATAL_ERROR "no import library lib${dll}.a to delay (${plain})")
        endif()
        string(REGEX MATCHALL " I __imp_[^\r\n]+" imports "${symbols}")
        list(REMOVE_DUPLICATES imports)
        set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
        foreach(import IN LISTS imports)
          string(REPLACE " I __imp_" "" name "${import}")
          # 32-bit names carry the C prefix "_" (and stdcall's "@n").
          if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            string(REGEX REPLACE "^_" "" name "${name}")
          endif()
          string(APPEND def "${name}\n")
        endforeach()
        file(WRITE ${CMAKE_BINARY_DIR}/delay-imports/${dll}.def "${def}")
        set(kill_at)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
          set(kill_at --kill-at)
        endif()
        execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at}
                                --input-def ${CMAKE_BINARY_DIR}/delay-imports/${dll}.def
                                --dllname ${dll}.dll --output-delaylib ${library}
                        RESULT_VARIABLE dlltool_failed)
        if(dlltool_failed)
          message(FATAL_ERROR "dlltool could not make the delay library of ${dll}")
        endif()
      endif()
      add_library(${target} STATIC IMPORTED GLOBAL)
      set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library})
    endif()
    list(APPEND items ${target})
  endforeach()
  list(APPEND items delayimp)
  set(${out} ${items} PARENT_SCOPE)
endfunction()

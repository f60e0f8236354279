# The version the program and its package carry: the project's version, plus the commit it is
# built from ("1.0.0+g1a2b3c4d5e"). The commit comes from git; a tarball made by `git archive`
# has it in cmake/commit.txt; elsewhere the version is the project's alone.
set(CONTRAIL_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE top RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Only this project's own checkout, not a repository it happens to be unpacked in.
  if(NOT failed AND top)
    file(REAL_PATH ${top} top)
    file(REAL_PATH ${CMAKE_SOURCE_DIR} source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=10 HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE CONTRAIL_COMMIT
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit configures again, so that the version follows it: watch HEAD and the
    # branch it is on.
    execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE branch
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(name HEAD ${branch} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${name}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE file
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(file AND EXISTS ${file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
      endif()
    endforeach()
  endif()
endif()
if(NOT CONTRAIL_COMMIT)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/commit.txt archived LIMIT_COUNT 1)
  if(archived MATCHES "^[0-9a-f]+$")
    string(SUBSTRING ${archived} 0 10 CONTRAIL_COMMIT)
  endif()
endif()

if(CONTRAIL_COMMIT)
  set(CONTRAIL_VERSION ${PROJECT_VERSION}+g${CONTRAIL_COMMIT})
else()
  set(CONTRAIL_VERSION ${PROJECT_VERSION})
endif()
message(STATUS "Contrail version ${CONTRAIL_VERSION}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/contrail_version.h
  @ONLY)

# A test executable run against a real JVM: a Java test host (the .java files under HOST_DIR)
# compiled with javac into this folder's build tree, a JVM created in the test process, and the
# shared library LIBRARY loaded by the host. The test links that library first, so that the
# library the JVM loads and the code the test calls are one copy; whatever the library does not
# hold comes from the other libraries. Nothing is added under ThreadSanitizer, which does not
# support a JVM in the process.
#
# add_jvm_test(<target> LABEL <label> HOST_DIR <dir> HOST_TARGET <name> HOST_COMMENT <text>
#              LIBRARY <shared library target> SOURCES <files...> [INCLUDES <dirs...>]
#              LIBRARIES <libs...>)
function(add_jvm_test target)
  cmake_parse_arguments(ARG "" "LABEL;HOST_DIR;HOST_TARGET;HOST_COMMENT;LIBRARY" "SOURCES;INCLUDES;LIBRARIES" ${ARGN})
  if(NOT Java_JAVAC_EXECUTABLE OR SANITIZE STREQUAL "thread")
    return()
  endif()

  file(GLOB_RECURSE host_sources CONFIGURE_DEPENDS ${ARG_HOST_DIR}/*.java)
  set(host_classes ${CMAKE_CURRENT_BINARY_DIR}/java-classes)
  add_custom_command(OUTPUT ${host_classes}/.built
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${host_classes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${host_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -d ${host_classes} ${host_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${host_classes}/.built
    DEPENDS ${host_sources}
    COMMENT "${ARG_HOST_COMMENT}")
  add_custom_target(${ARG_HOST_TARGET} DEPENDS ${host_classes}/.built)

  add_executable(${target} ${ARG_SOURCES})
  add_dependencies(${target} ${ARG_HOST_TARGET})
  target_compile_options(${target} PRIVATE ${OWN_WARNINGS})
  target_compile_definitions(${target} PRIVATE JAVA_HOST_CLASSES="${host_classes}"
    JVM_LIBRARY_DIR="$<TARGET_FILE_DIR:${ARG_LIBRARY}>" JVM_LIBRARY_FILE="$<TARGET_FILE:${ARG_LIBRARY}>")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARY} ${ARG_LIBRARIES} JNI::JVM ${CMAKE_DL_LIBS}
    GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:detect_odr_violation=0:abort_on_error=1")
endfunction()

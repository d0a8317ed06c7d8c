# The JNI host against a real JVM started inside the test process from the JDK's libjvm, with the
# host's Java side and the tests' own Java classes compiled by javac.
if(WG_JNI)
  set(WG_JNI_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
  file(GLOB WG_JNI_TEST_JAVA CONFIGURE_DEPENDS ${WG_JNI_TEST_DIR}/java/org/whirligo/game/test/*.java)
  add_jar(whirligo_host_java_test SOURCES ${WG_JNI_TEST_JAVA} INCLUDE_JARS whirligo_host_java
    OUTPUT_DIR ${CMAKE_BINARY_DIR}/java)
  get_target_property(WG_HOST_JAR whirligo_host_java JAR_FILE)
  get_target_property(WG_HOST_TEST_JAR whirligo_host_java_test JAR_FILE)

  file(GLOB WG_JNI_TEST_SOURCES CONFIGURE_DEPENDS ${WG_JNI_TEST_DIR}/*.cpp)
  add_executable(test_host_jni ${WG_JNI_TEST_SOURCES})
  target_link_libraries(test_host_jni PRIVATE game_jni -Wl,--whole-archive game -Wl,--no-whole-archive
    test_support GTest::gtest_main ${JAVA_JVM_LIBRARY})
  target_compile_definitions(test_host_jni PRIVATE WG_JNI_CLASS_PATH="${WG_HOST_JAR}:${WG_HOST_TEST_JAR}")
  add_dependencies(test_host_jni whirligo_host_java whirligo_host_java_test)
  if(TARGET assets)
    add_dependencies(test_host_jni assets)
  endif()
  set(WG_JNI_TEST_PROPERTIES ENVIRONMENT "WG_ASSETS=${CMAKE_BINARY_DIR}/assets")
  if(WG_SANITIZE)
    # The JVM takes SIGSEGV for its own null checks and stack guards: AddressSanitizer lets it
    # install its handler instead of reporting those faults.
    list(APPEND WG_JNI_TEST_PROPERTIES
      ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::allow_user_segv_handler=1")
  endif()
  gtest_discover_tests(test_host_jni WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ${WG_JNI_TEST_PROPERTIES})
else()
  add_test(NAME host_jni_without_jdk COMMAND sh -c
    "echo 'JNI host tests skipped: no JDK found (install openjdk-17-jdk-headless; scripts/setup.sh does)'; exit 77")
  set_tests_properties(host_jni_without_jdk PROPERTIES SKIP_RETURN_CODE 77)
endif()

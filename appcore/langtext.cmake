# Translation table and look-up. The session entry point GetLangText
# (LangTextSession.cpp) joins once the session data module is built.
set(VELMORA_RELEASE "2.16" CACHE STRING "Release number shown in the login screen's version line")

add_library(appcore_langtext STATIC ${CMAKE_CURRENT_LIST_DIR}/LangText.cpp)
target_include_directories(appcore_langtext PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(appcore_langtext PRIVATE VELMORA_RELEASE="${VELMORA_RELEASE}")
target_link_libraries(appcore_langtext PUBLIC platform_rtl)

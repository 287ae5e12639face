# The desktop program itself.
add_executable(qarvo-converter main.cpp)
target_link_libraries(qarvo-converter PRIVATE qarvo_shell)

#!/nonexistent/interpreter
# This interpreter does not exist, so starting this file fails.

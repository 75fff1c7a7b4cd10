// Keeps a target non-empty; holds no code.

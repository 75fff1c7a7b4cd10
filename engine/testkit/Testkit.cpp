// Placeholder so the test kit library is never empty.

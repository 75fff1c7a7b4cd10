package com.brisvale;

// Natives of the game library that the activity calls.
public class Utils {
    public static native void nativeSaveDataAndExit();

    public static native void nativeSetJniClassName(String className);
}

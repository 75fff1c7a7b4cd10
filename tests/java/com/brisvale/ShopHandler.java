package com.brisvale;

// Purchase progress reported by the shop to the game library.
public class ShopHandler {
    public static native void nativeShowWaitingLayer();

    public static native void nativeHideWaitingLayer();

    public static native void nativeBuySuccess(int orderNumber);
}

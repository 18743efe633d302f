#pragma once

class IfApp;

// Registers one object factory per built-in runtime object type in app's object registry, under the
// type name, so that a lookup of "<type>.<rest>" creates the object of that full name.
void registerObjectFactories(IfApp* app);

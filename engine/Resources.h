// The program's compiled-in resources: the string table and icon 103.
#pragma once

// Hands the resources to the platform layer (idempotent).
void InstallProgramResources();

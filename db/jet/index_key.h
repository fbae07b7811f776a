#pragma once
// Index key encoding (placeholder; being written).

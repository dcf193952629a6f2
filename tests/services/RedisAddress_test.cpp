#include "host-linux/services/RedisAddress.h"

#include <gtest/gtest.h>

namespace hostlinux {
namespace {

RedisAddress Read(std::string_view text) {
  const auto address = ParseRedisAddress(text);
  EXPECT_TRUE(address) << text;
  return address.value_or(RedisAddress());
}

TEST(RedisAddress, HostPortAndDatabase) {
  const RedisAddress plain = Read("redis://redis.example");
  EXPECT_EQ(plain.host, "redis.example");
  EXPECT_EQ(plain.port, 6379);
  EXPECT_EQ(plain.database, 0);
  EXPECT_FALSE(plain.isTls);
  const RedisAddress whole = Read("rediss://10.0.0.7:7000/3");
  EXPECT_EQ(whole.host, "10.0.0.7");
  EXPECT_EQ(whole.port, 7000);
  EXPECT_EQ(whole.database, 3);
  EXPECT_TRUE(whole.isTls);
  EXPECT_EQ(Read("redis://[::1]").host, "::1");
  EXPECT_EQ(Read("redis://[fe80::1]:7000/").port, 7000);
}

TEST(RedisAddress, UserAndPasswordMayHoldAnything) {
  const RedisAddress both = Read("redis://shop:p%40ss%2Fw%25rd@host:1/2");
  EXPECT_EQ(both.user, "shop");
  EXPECT_EQ(both.password, "p@ss/w%rd");
  EXPECT_EQ(both.host, "host");
  const RedisAddress alone = Read("redis://:a@b/c:d@host");
  EXPECT_EQ(alone.user, "");
  EXPECT_EQ(alone.password, "a@b/c:d");
  EXPECT_EQ(alone.host, "host");
}

TEST(RedisAddress, LocalSockets) {
  const RedisAddress plain = Read("unix:///run/redis/redis.sock");
  EXPECT_EQ(plain.socket, "/run/redis/redis.sock");
  EXPECT_EQ(plain.host, "");
  const RedisAddress whole = Read("unix://:secret@/run/redis.sock?db=5");
  EXPECT_EQ(whole.socket, "/run/redis.sock");
  EXPECT_EQ(whole.password, "secret");
  EXPECT_EQ(whole.database, 5);
}

TEST(RedisAddress, ItsNameTellsNoSecret) {
  EXPECT_EQ(Read("rediss://user:secret@host/2").Name(), "rediss://host:6379/2");
  EXPECT_EQ(Read("redis://:secret@[::1]:7000").Name(), "redis://[::1]:7000/0");
  EXPECT_EQ(Read("unix://:secret@/run/r.sock?db=1").Name(), "unix:///run/r.sock?db=1");
}

TEST(RedisAddress, AnythingElseIsNone) {
  for (const char* text : {"",
                           "redis",
                           "redis://",
                           "http://host",
                           "REDIS://host",
                           "redis://host:0",
                           "redis://host:65536",
                           "redis://host:",
                           "redis://host:12x",
                           "redis://host/x",
                           "redis://host/-1",
                           "redis://host/100000",
                           "redis://host/1/2",
                           "redis://password@host",
                           "redis://user:@host",
                           "redis://:p%4@host",
                           "redis://ho st",
                           "redis://[::1",
                           "redis://[]",
                           "redis://[::1]x",
                           "redis://:secret@",
                           "unix://",
                           "unix:///",
                           "unix://relative",
                           "unix://secret@/run/r.sock",
                           "unix:///run/r.sock?x=1",
                           "unix:///run/r.sock?db=",
                           "unix:///run/r.sock?db=x"})
    EXPECT_FALSE(ParseRedisAddress(text)) << text;
}

}  // namespace
}  // namespace hostlinux

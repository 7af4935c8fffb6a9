// An HttpClient for tests: answers from a script and records every request.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace platform {

class FakeHttpClient final : public HttpClient {
 public:
  struct Request {
    std::string url, body;  // body of a form post
    HttpRequestOptions options;
  };
  // Shared with the test, which keeps a pointer after handing the client over.
  struct Record {
    std::vector<Request> requests;
    int disconnects = 0;
    // Answers by URL; without one the reply is a 404.
    std::function<HttpResponse(const std::string& url)> answer;
  };

  explicit FakeHttpClient(Record& record) : record_(record) {}

  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) override {
    record_.requests.push_back({url, "", options});
    return Answer(url);
  }
  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpRequestOptions& options) override {
    record_.requests.push_back({url, body, options});
    return Answer(url);
  }
  HttpResponse Send(const HttpCall& call, const HttpRequestOptions& options) override {
    record_.requests.push_back({call.url, call.body, options});
    return Answer(call.url);
  }
  void Disconnect() override { ++record_.disconnects; }

  static HttpResponse Body(std::string body) {
    HttpResponse r;
    r.status = 200;
    r.body = std::move(body);
    return r;
  }

 private:
  HttpResponse Answer(const std::string& url) {
    if (record_.answer) return record_.answer(url);
    HttpResponse r;
    r.error = HttpError::Status;
    r.status = 404;
    r.errorText = "HTTP/1.1 404 Not Found";
    return r;
  }
  Record& record_;
};

}  // namespace platform
